// @pending modifiers
{ public get a() {} }
