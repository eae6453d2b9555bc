// @binding
1
