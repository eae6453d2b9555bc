var flags = 0;
flags = flags or 4;
flags = flags and ~1;
flags = flags xor 2;
flags = flags shl 1;
flags = flags shr 1;
flags = flags ushr 1;
flags += 1;
arr[i] = arr[i] and 0xff;
val _obj = o.f();
_obj.x = _obj.x or 1;
val _obj1 = a[g()];
val _key = h();
_obj1[_key] = _obj1[_key] xor 3;
for(var k = 0; k < 4; k = k or 1){
    val _obj2 = o.f();
    _obj2.y = _obj2.y and k;
}
fun m(): Unit {
    val s = (o.f().x = o.f().x or 1);
    val _obj3 = list;
    val _key1 = next();
    _obj3[_key1] = _obj3[_key1] shl 2;
}
