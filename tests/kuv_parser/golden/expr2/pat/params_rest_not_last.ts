// @params
...a, b)
