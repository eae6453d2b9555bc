c ? y : (x): number => x
