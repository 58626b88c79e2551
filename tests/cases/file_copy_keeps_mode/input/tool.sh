the old contents
