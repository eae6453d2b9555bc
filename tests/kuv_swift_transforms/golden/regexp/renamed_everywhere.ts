let RegExp = 1;
obj.RegExp = { RegExp: RegExp };
class Wrapper extends RegExp {}
