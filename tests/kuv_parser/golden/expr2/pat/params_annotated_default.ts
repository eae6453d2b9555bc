// @pending types
// @params
a: number = 1)
