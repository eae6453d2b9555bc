func check(_ e: Error, _ f: KUVError, _ s: KUVSet) -> NSNumber {
    var r = KUVRegExp("a+", "g");
    var d = Date.init();
    return 0;
}
