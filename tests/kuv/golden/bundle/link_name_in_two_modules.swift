var value = 2;
func helper() -> NSNumber {
    return value;
}
var value1 = 1;
console.log(value1, helper());
