// @params
a = 1: number)
