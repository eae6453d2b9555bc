// @params
a?, [b]?)
