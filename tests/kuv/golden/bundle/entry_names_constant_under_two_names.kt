val limit: String = "ten";
val size: Number = 3;
val max = limit;
val length = size;
