// @pending types
(...x?: number) => 1
