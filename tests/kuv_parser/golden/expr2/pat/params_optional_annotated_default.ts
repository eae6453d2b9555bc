// @params
a?: number = 1)
