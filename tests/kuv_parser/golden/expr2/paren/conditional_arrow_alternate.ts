// @pending types
c ? y : (x): number => x
