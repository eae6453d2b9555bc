var f = g;
var a = 1;
var h = ()=>{};
var { p  } = obj;
var e = (x: NSNumber)=>x * 2;
var exported = ()=>{};
var noInit: () -> Void;
