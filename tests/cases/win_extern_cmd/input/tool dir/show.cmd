@type %1
