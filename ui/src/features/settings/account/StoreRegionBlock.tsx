/** The "Store region" block: the country whose Steam store prices games the user doesn't own. */
import { useMemo } from 'react';
import { useWriteSetting } from '../../../query/settingsWriter';
import { settingsText } from '../../../ui/settingsStrings';
import { Block } from '../parts';
import { useSettingsQuery } from '../queries';
import { regionOptions } from './regions';

export function StoreRegionBlock() {
  const region = useSettingsQuery().data?.store_region ?? '';
  const write = useWriteSetting('store_region');
  const options = useMemo(() => regionOptions(settingsText.regionAutomatic), []);
  return (
    <Block title={settingsText.regionTitle}>
      <p className="muted">{settingsText.regionText}</p>
      <select
        className="input"
        aria-label={settingsText.regionTitle}
        value={region}
        onChange={(e) => write.write(e.target.value === '' ? null : e.target.value)}
      >
        {options.map((o) => (
          <option key={o.value} value={o.value}>
            {o.label}
          </option>
        ))}
      </select>
    </Block>
  );
}
