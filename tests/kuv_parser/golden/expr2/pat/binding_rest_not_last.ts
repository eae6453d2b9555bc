// @binding
[...a, , b]
