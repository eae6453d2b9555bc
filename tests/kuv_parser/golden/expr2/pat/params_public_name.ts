// @pending modifiers
// @params
public)
