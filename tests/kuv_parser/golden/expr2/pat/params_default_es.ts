// @es
// @params
a = 1)
