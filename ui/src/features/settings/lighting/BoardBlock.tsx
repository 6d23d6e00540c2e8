/**
 * "Motherboard between games": the colour the board is set to when a theme ends, or none. The picker fires
 * on every move and each write is a call on the window's thread, so only a colour that differs from the
 * last one written goes out.
 */
import { useRef } from 'react';
import { useWriteSetting } from '../../../data/settings/writer';
import { lightingText } from '../../../texts/lighting';
import { Block, Switch } from '../../../components/formParts';

export const BOARD_COLOUR_START = '#1e3a8a';

export function BoardBlock({ colour }: { colour: string | null }) {
  const write = useWriteSetting('lighting_board_rest');
  const lastWritten = useRef<string | null | undefined>(undefined);
  const writeDistinct = (next: string | null) => {
    if (next === lastWritten.current) return;
    lastWritten.current = next;
    write.write(next);
  };
  return (
    <Block title={lightingText.boardTitle}>
      <p className="muted">{lightingText.boardText}</p>
      <Switch
        label={lightingText.boardChoiceLabel}
        options={[
          { value: 'off', label: lightingText.boardOff },
          { value: 'colour', label: lightingText.boardColour },
        ]}
        value={colour === null ? 'off' : 'colour'}
        onChange={(choice) => writeDistinct(choice === 'off' ? null : (colour ?? BOARD_COLOUR_START))}
      />
      {colour !== null && (
        <input
          type="color"
          aria-label={lightingText.boardPickerLabel}
          value={colour}
          onChange={(e) => writeDistinct(e.target.value)}
        />
      )}
    </Block>
  );
}
