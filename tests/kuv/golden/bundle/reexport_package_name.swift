import io.brenlo.kuv;
var v = 1;
console.log(KUVAndroid, v);
