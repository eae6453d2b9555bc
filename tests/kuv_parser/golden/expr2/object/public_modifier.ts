// @pending modifiers
{ public a: 1 }
