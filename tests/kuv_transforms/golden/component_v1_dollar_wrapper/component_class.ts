class Button extends KUVComponent {
  $init(): void {
    this.$watch('label', ($new: string) => {
      const a$b = '$x';
    });
  }
}
let t: $Type = $value;
