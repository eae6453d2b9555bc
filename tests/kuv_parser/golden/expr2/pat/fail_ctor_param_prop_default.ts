// @pending modifiers
// @ctor
public a = 1)
