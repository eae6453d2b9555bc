// @params
a b)
