// @params
...a,)
