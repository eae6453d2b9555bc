// @params
a? = 1)
