// @ctor
public [a])
