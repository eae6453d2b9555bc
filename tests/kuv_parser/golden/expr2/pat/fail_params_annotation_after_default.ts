// @pending types
// @params
a = 1: number)
