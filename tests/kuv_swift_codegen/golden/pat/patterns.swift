func f(_ a: String, _ b: NSNumber?, _ ...rest: [NSNumber]) -> Void {}
var [x, , z] = arr;
var { a , b =1 , "c": d , ""s"": e , ...r } = o;
var {} = o;
func g(_ [a, b]: [NSNumber], _ { c  }: Foo, _ d: NSNumber = 1) -> Void {}
