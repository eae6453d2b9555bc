// @binding
[...a,]
