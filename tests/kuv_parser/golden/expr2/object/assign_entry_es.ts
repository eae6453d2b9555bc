// @es
{ a = 1, b }
