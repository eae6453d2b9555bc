for(var i = a; b; c){}
for(i;;)d;
