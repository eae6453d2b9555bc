typealias K = [Any, *, Number, object, Boolean, bigint, String, symbol, Unit, undefined, null, never];
