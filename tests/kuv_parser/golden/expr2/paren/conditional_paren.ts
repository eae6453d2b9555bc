c ? (x) : y
