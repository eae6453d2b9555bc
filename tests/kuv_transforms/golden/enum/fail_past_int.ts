enum Big { Max = 2147483647, Next }
