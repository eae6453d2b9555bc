// @binding
[a] ?
