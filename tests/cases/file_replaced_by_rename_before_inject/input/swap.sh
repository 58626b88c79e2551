printf NEWGAME! > new.tmp && mv new.tmp game.bin
