import { LoungeBlock } from './LoungeBlock';
import { ThemeBlock } from './ThemeBlock';

export function AppearanceSection() {
  return (
    <>
      <ThemeBlock />
      <LoungeBlock />
    </>
  );
}
