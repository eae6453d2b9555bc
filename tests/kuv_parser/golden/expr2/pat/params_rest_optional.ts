// @params
...a?)
