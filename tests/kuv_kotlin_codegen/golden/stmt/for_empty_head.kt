for(;;){
    break;
    continue;
}
