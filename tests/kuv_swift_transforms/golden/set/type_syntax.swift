protocol Bag {
    var items: KUVSet;
}
typealias Ids = KUVSet | nil;
var s = x as! KUVSet;
