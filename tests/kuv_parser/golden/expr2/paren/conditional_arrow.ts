c ? (x): number => x : y
