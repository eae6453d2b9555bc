var limit: String = "ten";
var size: NSNumber = 3;
var max = limit;
var length = size;
