for(var i = 0; i < n; i++){
    a();
}
for(;;){}
for(i = 0, j = 1;;){}
