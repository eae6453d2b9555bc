// @pending types
c ? (x): number => x : y
