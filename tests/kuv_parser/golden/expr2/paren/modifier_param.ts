// @pending modifiers
(public x) => x
