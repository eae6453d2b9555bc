// @pending modifiers
// @ctor
public [a])
