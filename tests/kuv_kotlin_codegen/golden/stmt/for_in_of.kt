for(val k in o){
    k;
}
for (var v of o)v;
for (v of o){}
