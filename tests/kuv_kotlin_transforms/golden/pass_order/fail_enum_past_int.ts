enum Big { A = 2147483647, B }
