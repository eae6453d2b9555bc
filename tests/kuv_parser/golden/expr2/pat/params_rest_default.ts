// @params
...a = [])
